package probe;

public class InstanceNoArgsMain {
    void main() {
        Report.write("instance main() of " + getClass().getName());
    }
}
