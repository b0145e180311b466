module probe.mod {
}
