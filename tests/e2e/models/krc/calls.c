int g=0;
int main()
{
  int a=0; int r=0;
  g=1;
  r=f(a);
  g=2;
}
int f(int v)
{
  int t=0;
  t=g;
  return t;
}
