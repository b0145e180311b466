package probe;

// Two forms: the runtime prefers the one that takes the arguments.
public class BothMains {
    static void main() {
        Report.write("static main()");
    }

    void main(String[] args) {
        Report.write("instance main(String[]) of " + getClass().getName(), String.join(",", args));
    }
}
