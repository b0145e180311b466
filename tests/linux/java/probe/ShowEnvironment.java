package probe;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;

// Records, for each argument, the value of the environment variable of that
// name ("(unset)" when there is none), one per line, as UTF-8 to the file
// named by -Decho.out.
public class ShowEnvironment {
    public static void main(String[] args) throws IOException {
        StringBuilder text = new StringBuilder();
        for (String name : args) {
            String value = System.getenv(name);
            text.append(value == null ? "(unset)" : value).append('\n');
        }
        try (Writer writer = new OutputStreamWriter(new FileOutputStream(System.getProperty("echo.out")),
                                                    StandardCharsets.UTF_8)) {
            writer.write(text.toString());
        }
    }
}
