#!/usr/bin/env python3
"""Writes a Java application of many small classes into one jar: the kind
of class count a large desktop application loads at start.

    benchmarks/many_classes.py OUTPUT.jar [--classes 20000] [--jdk FOLDER]

Each class gen.C<i> has a few fields, a constructor and a handful of small
methods (some 600 bytes compressed). The main class, gen.Main, loads and
initializes every one of them (Class.forName: each makes an object of its own
class while it is initialized), prints a sum and returns: the time
from spawn to exit is the time the runtime takes to load, link and
initialize that many classes.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

CLASS = """package gen;

public final class C%(i)d {
    private final int a;
    private final long b;
    private final String c;
    static final int SEED = %(i)d;

    public C%(i)d(int a) {
        this.a = a;
        this.b = a * 31L + SEED;
        this.c = "C%(i)d-".concat(Integer.toString(a));
    }

    public int first() { return a + SEED; }
    public long second(long x) { return b * x + a; }
    public String third() { return c.concat(Long.toString(b)); }
    public int fourth(int[] values) {
        int sum = 0;
        for (int v : values) sum += v ^ a;
        return sum;
    }
    public static final int TOUCHED = new C%(i)d(SEED & 255).first() %% 7;
}
"""

MAIN = """package gen;

public final class Main {
    public static void main(String[] args) throws Exception {
        int count = %(count)d;
        long sum = 0;
        for (int i = 0; i < count; i++) {
            sum += Class.forName("gen.C" + i).getName().length();
        }
        System.out.println(count + " classes " + sum);
    }
}
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("output")
    parser.add_argument("--classes", type=int, default=20000)
    parser.add_argument("--jdk", default="/usr/lib/jvm/java-17-openjdk-amd64")
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="many-classes-")
    try:
        sources = os.path.join(work, "src", "gen")
        os.makedirs(sources)
        names = []
        for i in range(options.classes):
            name = os.path.join(sources, "C%d.java" % i)
            with open(name, "w") as f:
                f.write(CLASS % {"i": i})
            names.append(name)
        with open(os.path.join(sources, "Main.java"), "w") as f:
            f.write(MAIN % {"count": options.classes})
        names.append(os.path.join(sources, "Main.java"))
        with open(os.path.join(work, "sources.txt"), "w") as f:
            f.write("\n".join(names) + "\n")
        classes = os.path.join(work, "classes")
        # One javac for all, the release of the oldest runtime measured.
        subprocess.run([os.path.join(options.jdk, "bin", "javac"), "-J-Xmx2g", "--release", "17",
                        "-nowarn", "-d", classes, "@" + os.path.join(work, "sources.txt")],
                       check=True)
        output = os.path.abspath(options.output)
        if os.path.exists(output):
            os.remove(output)
        subprocess.run([os.path.join(options.jdk, "bin", "jar"), "--create", "--file", output,
                        "-C", classes, "gen"], check=True)
        print("%s: %d classes, %d bytes" % (output, options.classes + 1, os.path.getsize(output)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
