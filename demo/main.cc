// xmas-demo's entry point: no arguments, no configuration.
#include "demo/demo.h"

int main() { return demo::run_demo(); }
