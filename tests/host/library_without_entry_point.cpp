// A shared library that loads fine but is not an App: it has no entry point.
extern "C" int tessa_something_else() {
    return 0;
}
