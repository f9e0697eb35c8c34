// A C++ program that prints one line: the reference for how fast `lsc --version` can start.

#include <iostream>

int main()
{
    std::cout << "hello\n";
    return 0;
}
