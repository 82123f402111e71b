// Program entry: the whole run lives in tamelmain (cli/main).
#include "cli/main.h"

int main(int argc, char **argv)
{
    return tamelmain(argc, argv);
}
