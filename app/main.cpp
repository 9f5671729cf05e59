#include "core/shell/startup.h"

int main(int argc, char *argv[])
{
    return RunCorvantis(argc, argv);
}
