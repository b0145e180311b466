package probe;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;

// An application that runs once per user: main records its arguments and
// leaves a non-daemon thread behind, as a window's event thread would keep
// the application running, until the file named by -Dforwarded.stop exists.
// Its forward method records each start handed to it. Records go to the
// file named by -Dforwarded.out, one line each, UTF-8, fields separated by
// tabs: "main" and the arguments; "forward", the working directory and the
// arguments. An argument "throw" makes the forward method throw instead.
public class Forwarded {
    private static synchronized void record(String line) {
        Path out = Paths.get(System.getProperty("forwarded.out"));
        try {
            Files.write(out, (line + "\n").getBytes(StandardCharsets.UTF_8),
                        StandardOpenOption.CREATE, StandardOpenOption.APPEND);
        } catch (IOException e) {
            throw new RuntimeException(e);
        }
    }

    public static void main(String[] args) {
        record("main\t" + String.join("\t", args));
        final Path stop = Paths.get(System.getProperty("forwarded.stop"));
        Thread running = new Thread(() -> {
            while (!Files.exists(stop)) {
                try {
                    Thread.sleep(20);
                } catch (InterruptedException e) {
                    return;
                }
            }
        });
        running.setDaemon(false);
        running.start();
    }

    public static void open(String[] args, String workingDirectory) {
        if (args.length > 0 && args[0].equals("throw"))
            throw new IllegalStateException("asked to throw");
        record("forward\t" + workingDirectory + "\t" + String.join("\t", args));
    }
}
