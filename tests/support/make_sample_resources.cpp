// Writes the sample device database and its side files into a folder:
//   escdesk_make_sample_resources <folder>
#include "sample_resources.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QString error;
    if (!WriteSampleResources(folder, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (const QString& f : SampleResourceFiles()) std::printf("%s\n", qPrintable(QDir(folder).filePath(f)));
    return 0;
}
