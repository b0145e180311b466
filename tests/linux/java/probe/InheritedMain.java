package probe;

// Its main is InstanceMain's, run on an InheritedMain.
public class InheritedMain extends InstanceMain {
}
