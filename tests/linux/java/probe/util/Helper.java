package probe.util;

public class Helper {
    public static String where() {
        return "helper from " + Helper.class.getProtectionDomain().getCodeSource().getLocation().getPath();
    }
}
