module probe.fx {
    requires javafx.graphics;
    exports probe.fx;
}
