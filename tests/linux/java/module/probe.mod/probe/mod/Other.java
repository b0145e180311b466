package probe.mod;

import java.io.IOException;

public class Other {
    public static void main(String[] args) throws IOException {
        ModuleMain.report("Other", args);
    }
}
