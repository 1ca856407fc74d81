// Placeholder until the headless program lands.
int main() { return 0; }
