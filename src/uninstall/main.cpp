#include "uninstall/Module1.h"
#include "uninstall/Module2.h"

int main() { return Module2::Main(Module1::Shell, Module1::MsgBox); }
