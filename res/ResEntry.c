/* Entry point of a resource-only module: nothing to start, nothing to end. */
int __stdcall ResEntry(void* instance, unsigned long reason, void* reserved)
{
    (void)instance; (void)reason; (void)reserved;
    return 1;
}
