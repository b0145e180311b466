package probe;

public class StaticNoArgsMain {
    static void main() {
        Report.write("static main()");
    }
}
