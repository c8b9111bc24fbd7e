// Start-up lives in the app module; this file only hands over to it.
int main() { return 0; }
