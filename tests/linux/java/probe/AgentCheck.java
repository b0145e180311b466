package probe;

public class AgentCheck {
    public static void main(String[] args) {
        Report.write(String.valueOf(System.getProperty("probe.agent")));
    }
}
