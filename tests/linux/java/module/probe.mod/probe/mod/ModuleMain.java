package probe.mod;

import java.io.FileOutputStream;
import java.io.IOException;

// The main class of the module probe.mod, as its descriptor names it.
public class ModuleMain {
    public static void main(String[] args) throws IOException {
        report("ModuleMain", args);
    }

    static void report(String who, String[] args) throws IOException {
        String text = who + " in " + ModuleMain.class.getModule().getName() + "\n"
                + "jdk.module.main=" + System.getProperty("jdk.module.main") + "\n"
                + "args=" + String.join(",", args) + "\n";
        try (FileOutputStream out = new FileOutputStream(System.getProperty("echo.out"), true)) {
            out.write(text.getBytes("UTF-8"));
        }
    }
}
