package probe;

// Ends the process through System.exit with the status given as the first
// argument; from a thread of its own when the second argument is "thread",
// while main waits for it.
public class Exits {
    public static void main(String[] args) throws InterruptedException {
        final int status = Integer.parseInt(args[0]);
        if (args.length > 1 && args[1].equals("thread")) {
            Thread exiting = new Thread(() -> System.exit(status));
            exiting.start();
            exiting.join();
        }
        System.exit(status);
    }
}
