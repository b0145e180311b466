package probe;

import java.lang.instrument.Instrumentation;

// A jar's Launcher-Agent-Class: started before main.
public class LauncherAgent {
    public static void agentmain(String arguments, Instrumentation instrumentation) {
        if (instrumentation != null)
            System.setProperty("probe.agent", "ran before main");
    }
}
