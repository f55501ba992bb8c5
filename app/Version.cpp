// The application library: the runner and the command line live beside this file.
namespace nb { const char* appName() { return "numberball"; } }
