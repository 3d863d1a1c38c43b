// The Linux game: the shell's entry point on the SDL2 window layer.
#include "shell/app.h"

int main() { return qo::QoMain(1); }
