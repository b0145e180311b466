package probe;

// Only an instance main(String[]): Java 25 runs it, 17 has no main here.
public class InstanceMain {
    void main(String[] args) {
        Report.write("instance main(String[]) of " + getClass().getName(), String.join(",", args));
    }
}
