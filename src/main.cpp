// The executable's entry.
int main() { return 0; }
