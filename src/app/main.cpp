/*
 * Hands the command line to Application::run and exits with its result.
 */
#include "ui/Application.h"

int main(int argc, char* argv[]) {
    return brevlon::Application::run(argc, argv);
}
