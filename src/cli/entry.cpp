// Program entry: the whole run lives in tamelmain (cli/main), on the deep
// stack (base/deep) that the recursions over wide models need.
#include "base/deep.h"
#include "cli/main.h"

int main(int argc, char **argv)
{
    int status = 0;
    auto run = [&] { status = tamelmain(argc, argv); };
    rundeep(run);
    return status;
}
