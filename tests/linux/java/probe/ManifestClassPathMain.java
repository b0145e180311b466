package probe;

// Uses a class of another jar, which the main jar's Class-Path names.
public class ManifestClassPathMain {
    public static void main(String[] args) {
        Report.write(probe.util.Helper.where());
    }
}
