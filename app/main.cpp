// Placeholder until the host is wired up.
int main() { return 0; }
