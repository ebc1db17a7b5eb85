/ErrorStdOut /Korvex3ExecuteScript {script}\..\..\..\..\examples\primes.kvx
