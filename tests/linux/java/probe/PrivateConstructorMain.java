package probe;

// An instance main the runtime cannot run: nothing can make the instance.
public class PrivateConstructorMain {
    private PrivateConstructorMain() {}

    void main() {
        Report.write("instance main() of " + getClass().getName());
    }
}
