// Engine library stand-in: the plug-in only checks that it exists and takes its icon; the adaptor
// stand-in checks that the path it is given names it.
extern "C" int QuenEngineVersion() { return 1; }
