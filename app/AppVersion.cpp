// Version string of the app, shown by --help.
namespace app {
const char* version() { return "0.1.0"; }
}  // namespace app
