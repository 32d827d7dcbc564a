#include "host/talvio_program.h"

int main(int argc, char* argv[])
{
    return runTalvio(argc, argv);
}
