// Keeps the core library non-empty until the first unit lands.
namespace korvel {
int placeholder() { return 0; }
} // namespace korvel
