// Program entry: the whole run lives in tamelmain (cli/main), on the deep
// stack that the recursions over wide models need.
#include "cli/main.h"

int main(int argc, char **argv)
{
    return tamelmaindeep(argc, argv);
}
