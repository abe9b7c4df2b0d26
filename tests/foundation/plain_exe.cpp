// A program file that carries no version values.
int main() {
    return 0;
}
