package probe;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;

// Appends lines, as UTF-8, to the file named by -Decho.out (standard output
// when none is named): what a probe saw, for the test to read.
public final class Report {
    private Report() {}

    public static void write(String... lines) {
        StringBuilder text = new StringBuilder();
        for (String line : lines)
            text.append(line).append('\n');
        String out = System.getProperty("echo.out");
        if (out == null) {
            System.out.print(text);
            return;
        }
        try (Writer writer = new OutputStreamWriter(new FileOutputStream(out, true), StandardCharsets.UTF_8)) {
            writer.write(text.toString());
        } catch (IOException e) {
            throw new RuntimeException(e);
        }
    }
}
