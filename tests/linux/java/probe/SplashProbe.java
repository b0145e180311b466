package probe;

import java.awt.SplashScreen;
import java.io.File;

// Reports the runtime's splash screen as java.awt.SplashScreen sees it,
// then, with -Dprobe.hold=FILE, keeps it up until FILE exists (at most 60 s).
public class SplashProbe {
    public static void main(String[] args) throws InterruptedException {
        SplashScreen splash = SplashScreen.getSplashScreen();
        Report.write(splash == null ? "none"
                : "shown " + splash.getImageURL() + " " + splash.getSize().width + "x" + splash.getSize().height);
        String hold = System.getProperty("probe.hold");
        if (hold == null)
            return;
        for (int i = 0; i < 600 && !new File(hold).exists(); ++i)
            Thread.sleep(100);
    }
}
