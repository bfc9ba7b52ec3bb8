// placeholder until the toolkit front end lands
int main() { return 2; }
