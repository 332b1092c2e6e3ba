// The program's entry, built into the program alone.
#include "editor/app/qv_app.h"

int main(int argc, char** argv) { return qv_main(argc, argv); }
