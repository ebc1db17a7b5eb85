/ErrorStdOut /Korvex3ExecuteScript {script}\..\..\..\..\examples\fibonacci.kvx
