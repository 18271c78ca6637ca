// The Linux screen saver's program entry.
int main() { return 0; }
