package probe.fx;

import java.io.FileOutputStream;
import java.io.IOException;
import javafx.application.Application;
import javafx.application.Platform;
import javafx.stage.Stage;

// A JavaFX application without a main method of its own: the runtime's
// launcher helper starts it through JavaFX.
public class FxMain extends Application {
    @Override
    public void start(Stage stage) throws IOException {
        String text = "started " + getClass().getModule().getName() + " with JavaFX "
                + System.getProperty("javafx.runtime.version") + "\n";
        try (FileOutputStream out = new FileOutputStream(System.getProperty("echo.out"), true)) {
            out.write(text.getBytes("UTF-8"));
        }
        Platform.exit();
    }
}
