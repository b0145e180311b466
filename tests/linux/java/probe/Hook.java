package probe;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

// Registers a shutdown hook that writes "hook ran" to the file named by the
// first argument, says "ready" on standard output and waits (at most a
// minute) for the process to be ended.
public class Hook {
    public static void main(String[] args) throws InterruptedException {
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            try {
                Files.write(Paths.get(args[0]), "hook ran\n".getBytes(StandardCharsets.UTF_8));
            } catch (IOException e) {
                e.printStackTrace();
            }
        }));
        System.out.println("ready");
        System.out.flush();
        Thread.sleep(60000);
    }
}
