/* main passes zero to f; f calls itself with that same value. */
int main()
{
  int a=0;
  a=f(a);
}
int f(int v)
{
  int t=0;
  t=f(v);
  return t;
}
