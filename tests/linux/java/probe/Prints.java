package probe;

// Writes a line to standard output and one to standard error, each naming
// the arguments; with "throw" as the first argument main then ends with an
// uncaught exception.
public class Prints {
    public static void main(String[] args) {
        final String words = String.join(" ", args);
        System.out.println("out: " + words);
        System.err.println("err: " + words);
        if (args.length > 0 && args[0].equals("throw"))
            throw new IllegalStateException("thrown after printing");
    }
}
