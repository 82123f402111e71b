// Program entry: the whole run lives in tamelmain (driver/main).
#include "driver/main.h"

int main(int argc, char **argv)
{
    return tamelmain(argc, argv);
}
