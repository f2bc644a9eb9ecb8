// Placeholder entry point until the expander lands.
int main() { return 1; }
